-- Inventories as tables of tables: item records under string keys,
-- crafting recipes that check and take ingredients, and loops over the
-- entries to total weights and values.
local function makeItem(weight, value, count)
    return { weight = weight, value = value, count = count }
end

local function craft(inventory, recipe)
    for name, need in pairs(recipe) do
        local item = inventory[name]
        if item == nil or item["count"] < need then
            return false
        end
    end
    for name, need in pairs(recipe) do
        inventory[name]["count"] = inventory[name]["count"] - need
    end
    return true
end

local function run()
    local names = { "wood", "stone", "iron", "gold", "herb", "cloth", "gem", "bone" }
    local recipes = {
        { wood = 2, stone = 1 },
        { iron = 3, wood = 1 },
        { herb = 2, cloth = 1 },
        { gold = 1, gem = 1, iron = 1 },
        { bone = 4 },
    }
    local check = 0
    local x = 31
    for player = 0, 1200 - 1 do
        local inventory = {}
        for i = 0, 8 - 1 do
            inventory[names[i + 1]] = makeItem(i + 1, (i + 1) * 5, 10)
        end
        local crafted = 0
        for turn = 0, 200 - 1 do
            x = (x * 75 + 74) % 65537
            local gather = names[x % 8 + 1]
            inventory[gather]["count"] = inventory[gather]["count"] + (1 + (x >> 8) % 3)
            if craft(inventory, recipes[x % 5 + 1]) then
                crafted = crafted + 1
            end
        end
        local weight = 0
        local value = 0
        for _, item in pairs(inventory) do
            weight = weight + item["weight"] * item["count"]
            value = value + item["value"] * item["count"]
        end
        check = (check + crafted * 1000 + weight * 3 + value) % 1000003
    end
    return check
end

print(run())
