-- Allocation of small instances: binary trees built and walked.
local Node = {}
Node.__index = Node

function Node.new(left, right)
    return setmetatable({ left = left, right = right }, Node)
end

function Node:check()
    if self.left == nil then
        return 1
    end
    return 1 + self.left:check() + self.right:check()
end

local function make(depth)
    if depth == 0 then
        return Node.new(nil, nil)
    end
    return Node.new(make(depth - 1), make(depth - 1))
end

local function run()
    local total = 0
    for i = 0, 300 - 1 do
        total = total + make(12):check()
    end
    return total
end

print(run())
