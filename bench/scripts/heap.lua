-- A binary heap as a priority queue of timed events: a class whose
-- methods sift entries up and down an array it grows as it needs.
local Heap = {}
Heap.__index = Heap

function Heap.new()
    return setmetatable({ keys = {}, count = 0 }, Heap)
end

function Heap:push(key)
    local keys = self.keys
    local at = self.count
    self.count = self.count + 1
    while at > 0 do
        local parent = (at - 1) >> 1
        if keys[parent] <= key then
            break
        end
        keys[at] = keys[parent]
        at = parent
    end
    keys[at] = key
end

function Heap:pop()
    local keys = self.keys
    local top = keys[0]
    self.count = self.count - 1
    local last = keys[self.count]
    local count = self.count
    local at = 0
    repeat
        local child = at * 2 + 1
        if child >= count then
            break
        end
        if child + 1 < count and keys[child + 1] < keys[child] then
            child = child + 1
        end
        if last <= keys[child] then
            break
        end
        keys[at] = keys[child]
        at = child
    until false
    keys[at] = last
    return top
end

local function run()
    local heap = Heap.new()
    local time = 0
    local x = 1
    local check = 0
    for i = 0, 2000 - 1 do
        x = (x * 75 + 74) % 65537
        heap:push(x)
    end
    -- Each event that fires schedules a later one, as timers in a game do.
    for i = 0, 800000 - 1 do
        time = heap:pop()
        x = (x * 75 + 74) % 65537
        heap:push(time + x % 500 + 1)
        check = (check + time % 1000) % 1000003
    end
    while heap.count > 0 do
        check = (check * 3 + heap:pop() % 7) % 1000003
    end
    return check
end

print(run())
