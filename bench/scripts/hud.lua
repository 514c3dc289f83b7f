-- String building for a heads-up display and a message log: lines made
-- with .. from texts and numbers, padded fields, and a log grown by
-- appending and trimmed when it gets long.
local function pad(value, width)
    local text = "" .. value
    while #text < width do
        text = "0" .. text
    end
    return text
end

local function hudLine(score, lives, frame)
    local seconds = frame // 60
    return "SCORE " .. pad(score, 7) .. "  LIVES " .. lives .. "  TIME " .. seconds // 60 .. ":" .. pad(seconds % 60, 2)
end

local function run()
    local total = 0
    local log = ""
    local score = 0
    local lives = 3
    for frame = 0, 800000 - 1 do
        score = (score + frame % 7 * 10) % 10000000
        local line = hudLine(score, lives, frame)
        total = total + #line
        if frame % 97 == 0 then
            log = log .. ("[" .. frame .. "] ")
            log = log .. line
            log = log .. "\n"
            if frame % 1000 == 0 then
                lives = lives % 5 + 1
            end
        end
        if #log > 4000 then
            total = total + #log
            log = ""
        end
    end
    return (total + #log) % 1000003
end

print(run())
