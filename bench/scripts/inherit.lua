-- Method calls across a class hierarchy: methods found in the class, its
-- parent and its grandparent, and calls through super.
local Shape = {}
Shape.__index = Shape
function Shape.new(size) return setmetatable({ size = size }, Shape) end
function Shape:scale() return 2 end
function Shape:area() return self.size * self:scale() end

local Rect = setmetatable({}, { __index = Shape })
Rect.__index = Rect
function Rect.new(size) return setmetatable({ size = size }, Rect) end
function Rect:area() return Shape.area(self) + 1 end

local Square = setmetatable({}, { __index = Rect })
Square.__index = Square
function Square.new(size) return setmetatable({ size = size }, Square) end
function Square:scale() return 3 end

local function run()
    local shapes = { Shape.new(1), Rect.new(2), Square.new(3) }
    local total = 0
    for i = 0, 3000000 - 1 do
        local shape = shapes[(i % 3) + 1]
        total = (total + shape:area() + shape:scale()) % 1000003
    end
    return total
end

print(run())
