-- The sprite benchmark's window: 1920 x 1080, no vsync, no multisampling.
function love.conf(t)
    t.window.title = "sprites"
    t.window.width = 1920
    t.window.height = 1080
    t.window.vsync = 0
    t.window.msaa = 0
end
