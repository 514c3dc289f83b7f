-- The twin of the start-up benchmark's small game: loads an image and
-- draws it with a line of text. bench/renderer.py times from the start to
-- the first presented frame.

local image

function love.load()
    image = love.graphics.newImage("tiles.png")
end

function love.draw()
    love.graphics.draw(image, 16, 16)
    love.graphics.print("Hello from the start-up twin!", 16, 200)
end
