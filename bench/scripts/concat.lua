-- A long text built by appending short pieces, then read back in slices.
local function run()
    local total = 0
    for round = 0, 240 - 1 do
        local text = ""
        for i = 0, 5000 - 1 do
            text = text .. ("ab" .. (i % 10))
        end
        local at = 0
        while at + 8 <= #text do
            local slice = string.sub(text, at + 1, at + 8)
            total = total + #slice
            at = at + 7
        end
    end
    return total
end

print(run())
