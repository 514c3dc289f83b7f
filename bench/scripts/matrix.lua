-- Decimal matrix products: square matrices as arrays of rows, multiplied
-- into a third, and a flat-array version of the same product; the entries
-- are multiples of 1/16, so every sum is exact in 32-bit floats.
local function makeMatrix(size, salt)
    local rows = {}
    for i = 0, size - 1 do
        local row = {}
        for j = 0, size - 1 do
            row[j] = ((i * 7 + j * 3 + salt) % 65 - 32) / 16.0
        end
        rows[i] = row
    end
    return rows
end

local function multiply(a, b, c, size)
    for i = 0, size - 1 do
        local rowA = a[i]
        local rowC = c[i]
        for j = 0, size - 1 do
            local sum = 0.0
            for k = 0, size - 1 do
                sum = sum + rowA[k] * b[k][j]
            end
            rowC[j] = sum
        end
    end
end

local function multiplyFlat(a, b, c, size)
    local i = 0
    while i < size do
        local j = 0
        while j < size do
            local sum = 0.0
            local k = 0
            while k < size do
                sum = sum + a[i * size + k] * b[k * size + j]
                k = k + 1
            end
            c[i * size + j] = sum
            j = j + 1
        end
        i = i + 1
    end
end

local function trunc(x)
    if x >= 0 then return math.floor(x) end
    return math.ceil(x)
end

local function run()
    local size = 28
    local check = 0
    local c = makeMatrix(size, 0)
    local flatC = {}
    for i = 0, size * size - 1 do
        flatC[i] = 0.0
    end
    for round = 0, 300 - 1 do
        local a = makeMatrix(size, round)
        local b = makeMatrix(size, round * 5 + 1)
        multiply(a, b, c, size)
        local flatA, flatB = {}, {}
        for i = 0, size - 1 do
            for j = 0, size - 1 do
                flatA[i * size + j] = a[i][j]
                flatB[i * size + j] = b[i][j]
            end
        end
        multiplyFlat(flatB, flatA, flatC, size)
        local trace = 0.0
        for i = 0, size - 1 do
            trace = trace + (c[i][i] - flatC[i * size + i] * 0.5)
        end
        check = (check + trunc(trace * 256) + trunc(c[round % size][3] * 256)) & 0xFFFFFF
    end
    return check
end

print(run())
