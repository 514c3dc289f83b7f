-- A class hierarchy of game objects: constructors chain through the parent's,
-- updates extend their parent's with calls to it, and a mixed list is
-- updated through the same method names.
local Actor = {}
Actor.__index = Actor

function Actor.init(self, x, y)
    self.x = x
    self.y = y
    self.age = 0
end
function Actor.new(x, y)
    local self = setmetatable({}, Actor)
    Actor.init(self, x, y)
    return self
end
function Actor:update()
    self.age = self.age + 1
    return 1
end
function Actor:score() return 1 end

local Mover = setmetatable({}, { __index = Actor })
Mover.__index = Mover

function Mover.init(self, x, y, vx, vy)
    Actor.init(self, x, y)
    self.vx = vx
    self.vy = vy
end
function Mover.new(x, y, vx, vy)
    local self = setmetatable({}, Mover)
    Mover.init(self, x, y, vx, vy)
    return self
end
function Mover:update()
    self.x = self.x + self.vx
    self.y = self.y + self.vy
    if self.x < 0 or self.x > 2000 then
        self.vx = -self.vx
    end
    if self.y < 0 or self.y > 2000 then
        self.vy = -self.vy
    end
    return Actor.update(self) + 1
end

local Enemy = setmetatable({}, { __index = Mover })
Enemy.__index = Enemy

function Enemy.init(self, x, y, vx, vy, health)
    Mover.init(self, x, y, vx, vy)
    self.health = health
end
function Enemy.new(x, y, vx, vy, health)
    local self = setmetatable({}, Enemy)
    Enemy.init(self, x, y, vx, vy, health)
    return self
end
function Enemy:update()
    if self.age % 16 == 0 and self.health > 0 then
        self.health = self.health - 1
    end
    return Mover.update(self) + (self.health > 0 and 1 or 0)
end
function Enemy:score() return Actor.score(self) * 10 + self.health end

local Boss = setmetatable({}, { __index = Enemy })
Boss.__index = Boss

function Boss.new(x, y)
    local self = setmetatable({}, Boss)
    Enemy.init(self, x, y, 1, 1, 500)
    self.phase = 0
    return self
end
function Boss:update()
    if self.health < 250 then
        self.phase = 1
    end
    return Enemy.update(self) + self.phase
end
function Boss:score() return Enemy.score(self) + 1000 * self.phase end

local function run()
    local objects = {}
    for i = 0, 300 - 1 do
        local kind = i % 4
        if kind == 0 then
            objects[#objects + 1] = Actor.new(i, i * 2)
        elseif kind == 1 then
            objects[#objects + 1] = Mover.new(i, i, i % 5 + 1, i % 3 + 1)
        elseif kind == 2 then
            objects[#objects + 1] = Enemy.new(i * 3, i, 2, 3, 40 + i % 20)
        else
            objects[#objects + 1] = Boss.new(i, i * 3)
        end
    end
    local total = 0
    for frame = 0, 9000 - 1 do
        local count = #objects
        for i = 1, count do
            total = total + objects[i]:update()
        end
        total = total % 1000003
    end
    for _, o in ipairs(objects) do
        total = (total + o:score() + (o.x & 1023)) % 1000003
    end
    return total
end

print(run())
