-- Word counts: a dialogue text is built from a vocabulary, split into
-- words, and the words are counted in a table; the most frequent word and
-- the spread of the counts are read back through the table's keys.
local function run()
    local vocabulary = { "the", "knight", "walks", "into", "a", "dark", "cave", "and", "finds", "gold",
        "dragon", "sleeps", "near", "old", "bones", "of", "heroes", "who", "came", "before",
        "torch", "flickers", "wind", "howls", "door", "creaks", "open", "slowly", "again", "silence" }
    local check = 0
    local x = 9
    for round = 0, 300 - 1 do
        local text = ""
        for i = 0, 2000 - 1 do
            x = (x * 75 + 74) % 65537
            local word = vocabulary[(x >> 3) % 30 + 1]
            if x % 7 == 0 then
                text = text .. word .. ", " .. vocabulary[x % 30 + 1] .. " "
            else
                text = text .. (word .. " ")
            end
        end
        local counts = {}
        local keys = {}
        for word in string.gmatch(text, "[^ ,]+") do
            local seen = counts[word]
            if seen == nil then
                keys[#keys + 1] = word
                counts[word] = 1
            else
                counts[word] = seen + 1
            end
        end
        local best = 0
        local bestLength = 0
        local squares = 0
        for _, word in ipairs(keys) do
            local n = counts[word]
            squares = squares + n * n
            if n > best or (n == best and #word > bestLength) then
                best = n
                bestLength = #word
            end
        end
        check = (check * 13 + best * 100 + bestLength + squares) % 1000003
    end
    return check
end

print(run())
