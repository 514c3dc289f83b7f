-- foreach over an array and over a map, summing what they hold.
local function run()
    local list = {}
    for i = 0, 1000 - 1 do
        list[i + 1] = i * 3
    end
    local table_ = {}
    for i = 0, 100 - 1 do
        table_["k" .. i] = i
    end
    local sum = 0
    for pass = 0, 20000 - 1 do
        for _, value in ipairs(list) do
            sum = sum + value
        end
        for _, value in pairs(table_) do
            sum = sum + value
        end
        sum = sum % 1000003
    end
    return sum
end

print(run())
