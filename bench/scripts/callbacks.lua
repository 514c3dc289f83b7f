-- Functions passed as values: handlers registered under event names and
-- called by a dispatcher, and list helpers that take the function to apply.
local function onHit(state, amount) return state + amount * 3 end
local function onHeal(state, amount) return state - amount end
local function onScore(state, amount) return (state ~ amount) & 0xFFFF end
local function onTick(state, amount) return state + 1 end

local function addHandler(handlers, name, handler)
    if handlers[name] == nil then
        handlers[name] = {}
    end
    local list = handlers[name]
    list[#list + 1] = handler
end

local function dispatch(handlers, name, state, amount)
    local list = handlers[name]
    if list == nil then
        return state
    end
    for _, handler in ipairs(list) do
        state = handler(state, amount)
    end
    return state
end

local function mapInPlace(values, fn)
    local count = #values
    for i = 1, count do
        values[i] = fn(values[i])
    end
end

local function reduce(values, fn, start)
    local result = start
    for _, v in ipairs(values) do
        result = fn(result, v)
    end
    return result
end

local function halve(x) return x >> 1 end
local function grow(x) return x * 3 + 1 end
local function clip(x) return x % 10007 end
local function sum(a, b) return a + b end
local function largest(a, b) return a > b and a or b end

local function run()
    local handlers = {}
    addHandler(handlers, "hit", onHit)
    addHandler(handlers, "hit", onTick)
    addHandler(handlers, "heal", onHeal)
    addHandler(handlers, "score", onScore)
    addHandler(handlers, "score", onTick)
    addHandler(handlers, "tick", onTick)
    local names = { "hit", "heal", "score", "tick", "quit" }
    local state = 0
    for i = 0, 3000000 - 1 do
        state = dispatch(handlers, names[i % 5 + 1], state, i & 63) & 0xFFFFF
    end
    local values = {}
    for i = 0, 1000 - 1 do
        values[i + 1] = i
    end
    local check = 0
    for round = 0, 600 - 1 do
        mapInPlace(values, round % 2 == 0 and grow or halve)
        mapInPlace(values, clip)
        check = (check + reduce(values, sum, 0) + reduce(values, largest, 0)) % 1000003
    end
    return (state + check) % 1000003
end

print(run())
