-- Breadth-first search over a maze, as path finding does it: cells are
-- named by "x,y" strings, and the frontier, the visited set and the
-- distances are tables under those names.
local function makeMaze(width, height, seed)
    local walls = {}
    for y = 0, height - 1 do
        for x = 0, width - 1 do
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            if (seed >> 16) % 100 < 28 then
                walls[x .. "," .. y] = true
            end
        end
    end
    return walls
end

local function search(walls, width, height, startX, startY)
    local distance = {}
    local queueX = { startX }
    local queueY = { startY }
    distance[startX .. "," .. startY] = 0
    local head = 1
    local reached = 0
    local total = 0
    local stepsX = { 1, -1, 0, 0 }
    local stepsY = { 0, 0, 1, -1 }
    while head <= #queueX do
        local x = queueX[head]
        local y = queueY[head]
        head = head + 1
        local d = distance[x .. "," .. y]
        reached = reached + 1
        total = total + d
        for k = 1, 4 do
            local nx = x + stepsX[k]
            local ny = y + stepsY[k]
            if not (nx < 0 or ny < 0 or nx >= width or ny >= height) then
                local key = nx .. "," .. ny
                if walls[key] == nil and distance[key] == nil then
                    distance[key] = d + 1
                    queueX[#queueX + 1] = nx
                    queueY[#queueY + 1] = ny
                end
            end
        end
    end
    return reached * 7 + total
end

local function run()
    local check = 0
    for round = 0, 40 - 1 do
        local walls = makeMaze(90, 90, round + 11)
        walls["0,0"] = nil
        check = (check + search(walls, 90, 90, 0, 0)) % 1000003
        check = (check + search(walls, 90, 90, 45, 45) * 3) % 1000003
    end
    return check
end

print(run())
