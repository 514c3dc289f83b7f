-- Short-lived instances: a vector made, read and dropped on every pass.
local Vec = {}
Vec.__index = Vec
function Vec.new(x, y) return setmetatable({ x = x, y = y }, Vec) end

local function run()
    local sum = 0
    for i = 0, 3000000 - 1 do
        local v = Vec.new(i, i & 255)
        sum = (sum + v.x - v.y) & 16777215
    end
    return sum
end

print(run())
