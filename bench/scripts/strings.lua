-- String building by concatenation.
local function run()
    local total = 0
    for i = 0, 2000 - 1 do
        local text = ""
        for k = 0, 100 - 1 do
            text = text .. "ab"
        end
        total = total + 200
    end
    local parts = 0
    for j = 0, 2500000 - 1 do
        local piece = "item" .. j
        parts = parts + 1
    end
    return total + parts
end

print(run())
