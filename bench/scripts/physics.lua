-- Nested expressions of integer and decimal operands, as a physics step
-- writes them: projectiles integrated with a fixed time step, drag and
-- bounces, and a score from integer cells of their positions. Steps and
-- speeds are multiples of powers of two, so the arithmetic is exact in
-- 32-bit floats.
local Body = {}
Body.__index = Body

function Body.new(x, y, vx, vy)
    return setmetatable({ x = x, y = y, vx = vx, vy = vy, bounces = 0 }, Body)
end

local function trunc(x)
    if x >= 0 then return math.floor(x) end
    return math.ceil(x)
end

local function run()
    local dt = 0.0625
    local gravity = -10
    local bodies = {}
    for i = 0, 64 - 1 do
        bodies[#bodies + 1] = Body.new(i * 4, 10 + i % 8, (i % 9 - 4) * 0.5, 8 + i % 5)
    end
    local cells = 0
    for step = 0, 40000 - 1 do
        for _, b in ipairs(bodies) do
            local y = b.y + b.vy * dt + 0.5 * gravity * dt * dt
            b.vy = b.vy + gravity * dt
            b.x = b.x + b.vx * dt * 2 - (b.vx > 0 and 0.0625 or -0.0625) * dt
            if y < 0 then
                y = 0.0
                b.vy = 8 + b.bounces % 5 + (b.bounces & 1) * 0.5
                b.bounces = b.bounces + 1
            end
            if b.x < 0 or b.x > 256 then
                b.vx = -b.vx
                b.x = b.x < 0 and 0.0 or 256.0
            end
            b.y = y
            cells = cells + ((trunc(b.x) >> 4) * 16 + (trunc(y * 4) & 15) - step % 3)
        end
        cells = cells & 0xFFFFFF
    end
    local bounces = 0
    for _, b in ipairs(bodies) do
        bounces = bounces + b.bounces
    end
    return cells * 10 + bounces % 10
end

print(run())
