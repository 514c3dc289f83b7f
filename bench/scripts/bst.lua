-- A binary search tree of tables, as a sorted index of object IDs:
-- nodes are set up field by field, inserted and looked up by walking down
-- in a while loop, and counted by a recursive method.
local TreeNode = {}
TreeNode.__index = TreeNode

function TreeNode:count()
    local n = 1
    if self.left ~= nil then
        n = n + self.left:count()
    end
    if self.right ~= nil then
        n = n + self.right:count()
    end
    return n
end

function TreeNode:depth()
    local l = self.left == nil and 0 or self.left:depth()
    local r = self.right == nil and 0 or self.right:depth()
    return 1 + (l > r and l or r)
end

local function insert(root, key, value)
    local node = setmetatable({}, TreeNode)
    node.key = key
    node.value = value
    node.left = nil
    node.right = nil
    if root == nil then
        return node
    end
    local at = root
    while true do
        if key < at.key then
            if at.left == nil then
                at.left = node
                break
            end
            at = at.left
        elseif key > at.key then
            if at.right == nil then
                at.right = node
                break
            end
            at = at.right
        else
            at.value = value
            break
        end
    end
    return root
end

local function find(root, key)
    local at = root
    while at ~= nil do
        if key == at.key then
            return at.value
        end
        if key < at.key then at = at.left else at = at.right end
    end
    return -1
end

local function run()
    local check = 0
    local x = 42
    for round = 0, 24 - 1 do
        local root = nil
        for i = 0, 6000 - 1 do
            x = (x * 1103515245 + 12345) & 0x7FFFFFFF
            root = insert(root, (x >> 8) % 100000, i)
        end
        local found = 0
        for key = 0, 100000 - 1, 3 do
            local value = find(root, key)
            if value >= 0 then
                found = found + (value & 15)
            end
        end
        check = (check * 31 + found + root:count() * 7 + root:depth()) % 1000003
    end
    return check
end

print(run())
