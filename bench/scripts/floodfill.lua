-- Flood fills over a grid of walls: every open region is found and
-- measured with an explicit stack of cells, for several random maps.
local Grid = {}
Grid.__index = Grid

function Grid.new(width, height)
    local cells = {}
    for i = 0, width * height - 1 do
        cells[i] = 0
    end
    return setmetatable({ width = width, height = height, cells = cells }, Grid)
end

function Grid:scatter(seed, percent)
    local count = self.width * self.height
    for i = 0, count - 1 do
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        self.cells[i] = (((seed >> 16) % 100) < percent) and 1 or 0
    end
end

-- Marks every open cell reachable from start with mark; gives how many.
function Grid:fill(start, mark)
    local cells = self.cells
    local width = self.width
    local count = self.width * self.height
    local size = 0
    local stack = { start }
    cells[start] = mark
    while #stack > 0 do
        local at = table.remove(stack)
        size = size + 1
        local x = at % width
        if x > 0 and cells[at - 1] == 0 then
            cells[at - 1] = mark
            stack[#stack + 1] = at - 1
        end
        if x < width - 1 and cells[at + 1] == 0 then
            cells[at + 1] = mark
            stack[#stack + 1] = at + 1
        end
        if at >= width and cells[at - width] == 0 then
            cells[at - width] = mark
            stack[#stack + 1] = at - width
        end
        if at + width < count and cells[at + width] == 0 then
            cells[at + width] = mark
            stack[#stack + 1] = at + width
        end
    end
    return size
end

local function run()
    local check = 0
    for map = 0, 24 - 1 do
        local grid = Grid.new(240, 180)
        grid:scatter(map * 7919 + 1, 38 + map % 5)
        local regions = 0
        local largest = 0
        local mark = 2
        for i = 0, 240 * 180 - 1 do
            if grid.cells[i] == 0 then
                local size = grid:fill(i, mark)
                mark = mark + 1
                regions = regions + 1
                if size > largest then
                    largest = size
                end
            end
        end
        check = (check * 17 + regions * 1000 + largest) % 1000003
    end
    return check
end

print(run())
