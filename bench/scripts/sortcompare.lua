-- table.sort of 100,000 integers with a Lua comparison, ten times over.
local function less(a, b)
    return a < b
end

local function run()
    local check = 0
    local x = 1
    for round = 0, 10 - 1 do
        local values = {}
        for i = 1, 100000 do
            x = (x * 75 + 74) % 65537
            values[i] = x
        end
        table.sort(values, less)
        for i = 0, 100000 - 1, 97 do
            check = (check + values[i + 1] * (i % 7)) % 1000003
        end
    end
    return check
end

print(run())
