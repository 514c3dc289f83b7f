-- Array element reads and writes: a running filter over a ring of values.
local function run()
    local values = {}
    for i = 0, 1024 - 1 do
        values[i] = i
    end
    local sum = 0
    for pass = 0, 30000 - 1 do
        for i = 1, 1024 - 1 do
            values[i] = (values[i - 1] + values[i] * 3) & 65535
        end
        sum = (sum + values[1023]) & 16777215
    end
    return sum
end

print(run())
