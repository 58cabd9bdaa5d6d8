-- A word count with a table: lines of words drawn from a generated vocabulary (a few
-- words are far more frequent than the rest) are split, lower-cased and counted.
local N = 90000 -- @size smoke=200

local VOCABULARY = 3000

local seed = 7

local function next_random()
  seed = seed * 16807 % 2147483647
  return seed
end

local function make_word()
  local syllables = { "ka", "lo", "mi", "tre", "su", "ban", "do", "ri", "Pe", "xo", "qua", "ne" }
  local word = ""
  local parts = 1 + next_random() % 3
  for _ = 1, parts do
    word = word .. syllables[next_random() % 12 + 1]
  end
  return word
end

local function run(n)
  local words = {}
  for i = 1, VOCABULARY do
    words[i] = make_word()
  end
  local counts = {}
  local distinct = 0
  local total = 0
  for _ = 1, n do
    local line = ""
    for k = 1, 12 do
      local r = next_random() % VOCABULARY
      -- The product makes small indexes far more frequent.
      local pick = r * (next_random() % VOCABULARY) // VOCABULARY
      if k > 1 then
        line = line .. " "
      end
      line = line .. words[pick + 1]
    end
    for w in line:lower():gmatch("[^ ]+") do
      total = total + 1
      local c = counts[w]
      if c then
        counts[w] = c + 1
      else
        counts[w] = 1
        distinct = distinct + 1
      end
    end
  end
  local best, best_count, once, weight = "", 0, 0, 0
  for w, c in pairs(counts) do
    if c > best_count or (c == best_count and w < best) then
      best = w
      best_count = c
    end
    if c == 1 then
      once = once + 1
    end
    weight = (weight + c * #w) % 1000003
  end
  print("words = " .. total .. ", distinct = " .. distinct .. ", once = " .. once)
  print("most common = " .. best .. " (" .. best_count .. "), weight = " .. weight)
end

run(N)
