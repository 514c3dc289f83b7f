-- Hot loops over locals inside functions, in the shapes game code writes
-- them: a running hash kept to 24 bits, a checksum over a counter with
-- shifts, and a while loop that folds a value down.
local function accumulate(n)
    local s = 0
    for i = 0, n - 1 do
        s = (s + i) & 0xFFFFFF
    end
    return s
end

local function mix(n)
    local h = 5381
    local i = 0
    while i < n do
        h = ((h << 5) + h + (i ~ (i >> 3))) & 0xFFFFFF
        i = i + 1
    end
    return h
end

local function fold(n)
    local total = 0
    for i = 1, n do
        local v = (i * 2654435) & 0xFFFFF
        while v > 255 do
            v = (v >> 4) + (v & 15)
        end
        total = total + v
    end
    return total
end

print((accumulate(20000000) + mix(8000000) + fold(2000000)) % 1000003)
