-- The start-up twin's window: the demo's size, no vsync.
function love.conf(t)
    t.window.title = "startup"
    t.window.width = 960
    t.window.height = 544
    t.window.vsync = 0
    t.window.msaa = 0
end
