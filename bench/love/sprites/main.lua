-- The twin of bench/GLSpriteBench.cpp: ZAVEL_SPRITES rotated 32 x 32
-- sprites of one image per frame, at the same places and angles, 10 frames
-- of warm-up, then 60 timed; prints "frame_ms" and the milliseconds per
-- frame.

local W, H = 1920, 1080
local WARM_UP, TIMED = 10, 60

local function spriteImage()
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y)
        local dx, dy = x - 15.5, y - 15.5
        if dx * dx + dy * dy > 256 then
            return 0, 0, 0, 0
        end
        return x * 8 / 255, y * 8 / 255, 200 / 255, 1
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

function love.run()
    local count = tonumber(os.getenv("ZAVEL_SPRITES") or "2000")
    local image = spriteImage()
    local xs, ys, angles = {}, {}, {}
    for i = 0, count - 1 do
        xs[i] = (i * 7919) % W
        ys[i] = (i * 104729) % H
        angles[i] = i * 0.1
    end
    local function frame(k)
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        local turn = k * 0.01
        for i = 0, count - 1 do
            love.graphics.draw(image, xs[i], ys[i], angles[i] + turn, 1, 1, 16, 16)
        end
        love.graphics.present()
    end
    for k = 0, WARM_UP - 1 do
        frame(k)
    end
    local start = love.timer.getTime()
    for k = WARM_UP, WARM_UP + TIMED - 1 do
        frame(k)
    end
    local elapsed = love.timer.getTime() - start
    print(string.format("frame_ms %.3f", elapsed * 1000 / TIMED))
    io.stdout:flush()
    return function()
        return 0
    end
end
