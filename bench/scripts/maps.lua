-- Map reads and writes under string keys: counting words of a small
-- vocabulary.
local function run()
    local words = { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
        "iota", "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi" }
    local counts = {}
    for _, word in ipairs(words) do
        counts[word] = 0
    end
    local x = 1
    for i = 0, 15000000 - 1 do
        x = (x * 75 + 74) % 65537
        local word = words[(x & 15) + 1]
        counts[word] = counts[word] + 1
    end
    local check = 0
    for k = 1, 16 do
        check = check * 31 + counts[words[k]]
        check = check % 1000003
    end
    return check
end

print(run())
