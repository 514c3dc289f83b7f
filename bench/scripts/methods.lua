-- Method calls on one instance.
local Counter = {}
Counter.__index = Counter

function Counter.new()
    return setmetatable({ count = 0 }, Counter)
end

function Counter:add(n)
    self.count = self.count + n
    return self
end

function Counter:get()
    return self.count
end

local function run()
    local counter = Counter.new()
    for i = 0, 20000000 - 1 do
        counter:add(i & 3)
    end
    return counter:get()
end

print(run())
