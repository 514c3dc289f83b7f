-- A hot integer loop over locals.
local function run()
    local sum = 0
    for i = 0, 100000000 - 1 do
        sum = sum + (i & 7)
    end
    return sum
end

print(run())
