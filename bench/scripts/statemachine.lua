-- Enemy brains as state machines: each enemy is in one state of an
-- enumeration, its update branches on it, and transitions follow the
-- distance to a player who walks a fixed path.
local Idle, Patrol, Chase, Attack, Flee = 0, 1, 2, 3, 4

local Enemy = {}
Enemy.__index = Enemy

function Enemy.new(x, y, health)
    return setmetatable({ x = x, y = y, health = health, state = Idle, timer = 0, dir = 1, hits = 0 }, Enemy)
end

function Enemy:update(px, py)
    local dx = px - self.x
    local dy = py - self.y
    local near = dx * dx + dy * dy
    self.timer = self.timer + 1
    local state = self.state
    if state == Idle then
        if near < 40000 then
            self.state = Chase
        elseif self.timer > 30 then
            self.state = Patrol
            self.timer = 0
        end
    elseif state == Patrol then
        self.x = self.x + self.dir * 2
        if self.timer % 50 == 0 then
            self.dir = -self.dir
        end
        if near < 40000 then
            self.state = Chase
        end
    elseif state == Chase then
        if dx > 0 then self.x = self.x + 3 elseif dx < 0 then self.x = self.x - 3 end
        if dy > 0 then self.y = self.y + 3 elseif dy < 0 then self.y = self.y - 3 end
        if near < 400 then
            self.state = Attack
        elseif near > 90000 then
            self.state = Idle
        end
    elseif state == Attack then
        self.hits = self.hits + 1
        self.health = self.health - 1
        if self.health < 20 then
            self.state = Flee
        elseif near >= 400 then
            self.state = Chase
        end
    elseif state == Flee then
        self.x = self.x - (dx > 0 and 4 or -4)
        self.y = self.y - (dy > 0 and 4 or -4)
        self.health = self.health + 1
        if self.health > 80 then
            self.state = Idle
            self.timer = 0
        end
    end
end

local function run()
    local enemies = {}
    local x = 3
    for i = 1, 200 do
        x = (x * 75 + 74) % 65537
        enemies[i] = Enemy.new(x % 1600, (x >> 4) % 1200, 50 + x % 50)
    end
    local px = 800
    local py = 600
    local frame = 0
    for _ = 1, 18000 do
        frame = frame + 1
        px = 800 + (frame * 7) % 400 - 200
        py = 600 + (frame * 3) % 300 - 150
        for _, enemy in ipairs(enemies) do
            enemy:update(px, py)
        end
    end
    local check = 0
    for _, enemy in ipairs(enemies) do
        check = (check * 7 + enemy.state * 1000 + enemy.hits + (enemy.x & 255)) % 1000003
    end
    return check
end

print(run())
