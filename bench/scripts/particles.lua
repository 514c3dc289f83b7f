-- A particle pool: particles are taken from a free list, fall under gravity
-- with decimal positions and speeds, and go back to the list when they die
-- or leave the screen. Each particle is set up field by field.
local Particle = {}
Particle.__index = Particle

function Particle:update(gravity)
    self.vy = self.vy + gravity
    self.x = self.x + self.vx
    self.y = self.y + self.vy
    self.life = self.life - 1
    return self.life > 0 and self.y < 480.0 and self.x >= 0.0 and self.x < 640.0
end

local seed = 12345

local function random(range)
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    return (seed >> 8) % range
end

local function trunc(x)
    if x >= 0 then return math.floor(x) end
    return math.ceil(x)
end

local function run()
    local pool = {}
    local free = {}
    for i = 0, 1500 - 1 do
        local p = setmetatable({}, Particle)
        p.alive = false
        p.x = 0.0
        p.y = 0.0
        p.vx = 0.0
        p.vy = 0.0
        p.life = 0
        pool[i] = p
        free[#free + 1] = i
    end
    local deaths = 0
    local frame = 0
    while frame < 2500 do
        local spawn = 12
        while spawn > 0 and #free > 0 do
            local p = pool[table.remove(free)]
            p.alive = true
            p.x = 320.0 + random(64) - 32
            p.y = 400.0
            p.vx = (random(33) - 16) / 8.0
            p.vy = -random(48) / 4.0 - 2
            p.life = 60 + random(120)
            spawn = spawn - 1
        end
        for i = 0, 1500 - 1 do
            local p = pool[i]
            if p.alive then
                if not p:update(0.125) then
                    p.alive = false
                    free[#free + 1] = i
                    deaths = deaths + 1
                end
            end
        end
        frame = frame + 1
    end
    local check = 0
    for i = 0, 1500 - 1 do
        local p = pool[i]
        if p.alive then
            check = (check + trunc(p.x * 8) * 3 + trunc(p.y * 8)) & 0xFFFFFF
        end
    end
    return deaths * 1000 + check % 1000
end

print(run())
