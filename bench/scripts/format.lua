-- string.format with a few conversions: an integer, a padded decimal, a
-- string and hexadecimal.
local function run()
    local total = 0
    for i = 0, 1000000 - 1 do
        local text = string.format("%d:%8.2f|%-6s|%x", i, i * 0.5, "name", i)
        total = total + #text
    end
    return total
end

print(run())
