-- A switch over small integers in a hot loop: a little state machine.
local function run()
    local state = 0
    local score = 0
    for i = 0, 30000000 - 1 do
        if state == 0 then
            score = score + 1
            state = 3
        elseif state == 1 then
            score = score + 7
            state = 5
        elseif state == 2 then
            score = score - 2
            state = 0
        elseif state == 3 then
            score = score + 3
            state = i & 7
        elseif state == 4 then
            score = score ~ 5
            state = 6
        elseif state == 5 then
            state = 2
        else
            score = score + 11
            state = 1
        end
        score = score & 16777215
    end
    return score
end

print(run())
