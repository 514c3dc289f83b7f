-- repeat-until and counted loops as game rules use them: dice rolled until
-- a six, loot rolled again while it repeats, turns played a fixed number
-- of times, and a random walk that stops at the edge of a board.
local seed = 2024

local function roll(sides)
    seed = (seed * 214013 + 2531011) & 0x7FFFFFFF
    return (seed >> 16) % sides + 1
end

local function rollsUntilSix()
    local rolls = 0
    local value
    repeat
        value = roll(6)
        rolls = rolls + 1
    until value == 6
    return rolls
end

local function lootTable(previous)
    local item
    repeat
        item = roll(20)
    until item ~= previous
    return item
end

local function walk(size)
    local x = size // 2
    local y = size // 2
    local steps = 0
    repeat
        local r = roll(4)
        if r == 1 then
            x = x + 1
        elseif r == 2 then
            x = x - 1
        elseif r == 3 then
            y = y + 1
        else
            y = y - 1
        end
        steps = steps + 1
    until not (x > 0 and y > 0 and x < size and y < size)
    return steps
end

local function run()
    local total = 0
    local item = 0
    for _ = 1, 500000 do
        total = total + rollsUntilSix()
        for _ = 1, 3 do
            item = lootTable(item)
            total = total + item
        end
    end
    local walks = 0
    for _ = 1, 15000 do
        walks = walks + walk(24)
    end
    return (total * 3 + walks) % 1000003
end

print(run())
