-- math functions in a hot loop: absolute value, minimum, maximum, sine,
-- cosine and square root, each folded into an integer.
local function run()
    local sum = 0
    for i = 0, 2000000 - 1 do
        sum = sum + math.abs(i - 1000000) % 7
        sum = sum + math.max(i % 13, i % 11)
        sum = sum + math.min(i % 5, 3)
        if math.sin(i) > 0 then
            sum = sum + 1
        end
        if math.cos(i) > 0 then
            sum = sum + 2
        end
        if math.sqrt(i) < 1000 then
            sum = sum + 3
        end
    end
    return sum
end

print(run())
