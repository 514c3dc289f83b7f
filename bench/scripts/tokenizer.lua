-- Tokenising a level script: a text of commands, numbers, names and
-- comments is built, then read byte by byte with the reader's position in
-- module variables, and the tokens are tallied by kind.
local text = ""
local position = 0
local length = 0

local byte = string.byte

local function isLetter(c)
    return (c >= 97 and c <= 122) or (c >= 65 and c <= 90) or c == 95
end

local function isDigit(c)
    return c >= 48 and c <= 57
end

-- The next token's kind: 1 a word, 2 a number, 3 a symbol, 0 the end.
-- A number's value is left in lastNumber, a word's text in lastWord.
local lastNumber = 0
local lastWord = ""

local function nextToken()
    while position < length do
        local c = byte(text, position + 1)
        if c == 32 or c == 10 or c == 9 then
            position = position + 1
        elseif c == 35 then
            while position < length and byte(text, position + 1) ~= 10 do
                position = position + 1
            end
        else
            break
        end
    end
    if position >= length then
        return 0
    end
    local c = byte(text, position + 1)
    if isLetter(c) then
        local start = position
        repeat
            position = position + 1
        until not (position < length and (isLetter(byte(text, position + 1)) or isDigit(byte(text, position + 1))))
        lastWord = string.sub(text, start + 1, position)
        return 1
    end
    if isDigit(c) then
        local value = 0
        while position < length and isDigit(byte(text, position + 1)) do
            value = value * 10 + byte(text, position + 1) - 48
            position = position + 1
        end
        lastNumber = value
        return 2
    end
    position = position + 1
    return 3
end

local function buildLevel(lines)
    local names = { "goblin", "bat", "slime", "door", "chest", "torch", "spike_trap", "knight2" }
    local level = ""
    local x = 5
    for i = 0, lines - 1 do
        x = (x * 75 + 74) % 65537
        if i % 9 == 0 then
            level = level .. ("# room " .. i .. " starts here\n")
        end
        level = level .. ("spawn " .. names[x % 8 + 1] .. " " .. (x % 640) .. " " .. (x % 480) .. ";\n")
        if x % 4 == 0 then
            level = level .. ("wall(" .. (x % 31) .. ", " .. (x % 17) .. ", 16, 16);\n")
        end
    end
    return level
end

local function run()
    text = buildLevel(4000)
    length = #text
    local words = 0
    local numbers = 0
    local symbols = 0
    local sum = 0
    local spawns = {}
    for _ = 1, 30 do
        position = 0
        local kind = nextToken()
        while kind ~= 0 do
            if kind == 1 then
                words = words + 1
                if spawns[lastWord] == nil then
                    spawns[lastWord] = 0
                end
                spawns[lastWord] = spawns[lastWord] + 1
            elseif kind == 2 then
                numbers = numbers + 1
                sum = (sum + lastNumber) % 1000003
            else
                symbols = symbols + 1
            end
            kind = nextToken()
        end
    end
    return (words * 7 + numbers * 5 + symbols * 3 + sum + spawns["spawn"] + spawns["knight2"]) % 1000003
end

print(run())
