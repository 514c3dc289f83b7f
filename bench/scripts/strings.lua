-- String building by concatenation.
local function run()
    local text = ""
    for i = 0, 40000 - 1 do
        text = text .. "ab"
    end
    local parts = 0
    for j = 0, 300000 - 1 do
        local piece = "item" .. j
        parts = parts + 1
    end
    return parts
end

print(run())
