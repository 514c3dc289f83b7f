-- Field reads and writes: particles moving and bouncing in a box.
local function run()
    local particles = {}
    for i = 0, 100 - 1 do
        particles[i] = { x = i * 10, y = i * 7, vx = i % 7 + 1, vy = i % 5 + 1 }
    end
    for step = 0, 90000 - 1 do
        for i = 0, 100 - 1 do
            local p = particles[i]
            p.x = p.x + p.vx
            p.y = p.y + p.vy
            if p.x < 0 or p.x > 4000 then
                p.vx = -p.vx
            end
            if p.y < 0 or p.y > 3000 then
                p.vy = -p.vy
            end
        end
    end
    local check = 0
    for i = 0, 100 - 1 do
        check = (check + particles[i].x * 3 + particles[i].y) % 1000003
    end
    return check
end

print(run())
