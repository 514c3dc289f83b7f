-- A cellular automaton on a wrapping grid: the game of life in two flat
-- arrays that swap each generation, the grid size in module variables.
local width = 96
local height = 64

local function seedGrid(cells)
    local x = 7
    for i = 0, width * height - 1 do
        x = (x * 75 + 74) % 65537
        cells[i] = (x % 3 == 0) and 1 or 0
    end
end

local function step(source, target)
    local alive = 0
    for y = 0, height - 1 do
        local up = ((y + height - 1) % height) * width
        local row = y * width
        local down = ((y + 1) % height) * width
        for x = 0, width - 1 do
            local left = (x + width - 1) % width
            local right = (x + 1) % width
            local n = source[up + left] + source[up + x] + source[up + right]
                + source[row + left] + source[row + right]
                + source[down + left] + source[down + x] + source[down + right]
            local cell = 0
            if n == 3 or (n == 2 and source[row + x] == 1) then
                cell = 1
            end
            target[row + x] = cell
            alive = alive + cell
        end
    end
    return alive
end

local function run()
    local a, b = {}, {}
    for i = 0, width * height - 1 do
        a[i] = 0
        b[i] = 0
    end
    seedGrid(a)
    local history = 0
    for generation = 0, 600 - 1 do
        local alive
        if generation % 2 == 0 then
            alive = step(a, b)
        else
            alive = step(b, a)
        end
        history = (history * 31 + alive) % 1000003
    end
    return history
end

print(run())
