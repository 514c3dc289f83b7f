-- Box collision among moving objects: every pair of boxes is tested for
-- overlap each frame through a method, with decimal positions, speeds and
-- sizes (multiples of 1/8, exact in 32-bit floats).
local Box = {}
Box.__index = Box

function Box.new(x, y, w, h, vx, vy)
    return setmetatable({ x = x, y = y, w = w, h = h, vx = vx, vy = vy }, Box)
end

function Box:overlaps(other)
    return self.x < other.x + other.w and other.x < self.x + self.w
        and self.y < other.y + other.h and other.y < self.y + self.h
end

function Box:move()
    self.x = self.x + self.vx
    self.y = self.y + self.vy
    if self.x < 0.0 or self.x + self.w > 512.0 then
        self.vx = -self.vx
    end
    if self.y < 0.0 or self.y + self.h > 384.0 then
        self.vy = -self.vy
    end
end

local function run()
    local boxes = {}
    local seed = 99
    for i = 0, 120 - 1 do
        seed = (seed * 75 + 74) % 65537
        local w = 8 + seed % 24
        boxes[#boxes + 1] = Box.new(seed % 480 + 0.5, (seed >> 3) % 350 + 0.25, w, w * 0.75,
            (seed % 17 - 8) / 8.0, (seed % 13 - 6) / 4.0)
    end
    local hits = 0
    local count = #boxes
    for frame = 0, 500 - 1 do
        for _, box in ipairs(boxes) do
            box:move()
        end
        for i = 1, count do
            local a = boxes[i]
            for j = i + 1, count do
                if a:overlaps(boxes[j]) then
                    hits = hits + 1
                end
            end
        end
    end
    return hits
end

print(run())
