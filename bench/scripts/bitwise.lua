-- Integer arithmetic and bitwise operators in a hot loop: a hash that
-- shifts, mixes and masks.
local function run()
    local h = 7
    for i = 0, 20000000 - 1 do
        h = ((h << 5) ~ (h >> 3) ~ i) & 16777215
        h = (h * 3 + (i | 1) - (i & 255)) & 16777215
    end
    return h
end

print(run())
