-- Game-wide counters kept in module variables and changed by small
-- functions from a hot loop: score, combo, lives and frame counts.
local score = 0
local combo = 0
local bestCombo = 0
local misses = 0
local frames = 0
local lives = 3

local function hit(points)
    combo = combo + 1
    if combo > bestCombo then
        bestCombo = combo
    end
    score = score + points * combo
    score = score & 0xFFFFFF
end

local function miss()
    misses = misses + 1
    combo = 0
    if misses % 50 == 0 then
        lives = lives - 1
    end
    if lives == 0 then
        lives = 3
    end
end

local function tick()
    frames = frames + 1
    return frames
end

local function run()
    local x = 77
    for i = 0, 4000000 - 1 do
        x = (x * 75 + 74) % 65537
        if (x & 7) < 6 then
            hit(x & 15)
        else
            miss()
        end
        if (tick() & 1023) == 0 then
            score = score ~ lives
        end
    end
    return (score + bestCombo * 7 + misses * 3 + frames + lives) % 1000003
end

print(run())
