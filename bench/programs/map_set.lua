-- Two hash tables of integer keys, one as a map and one as a set: inserts, then lookups of
-- which about half miss.
local N = 200000 -- @size smoke=5000

local function count(t)
  local c = 0
  for _ in pairs(t) do
    c = c + 1
  end
  return c
end

local function run(n)
  local m = {}
  local s = {}
  for i = 0, n - 1 do
    m[i] = i * 2
    s[i * 3] = true
  end
  local sum = 0
  local found = 0
  for i = 0, n - 1 do
    local key = (i * 7) % (2 * n)
    local value = m[key]
    if value ~= nil then
      sum = sum + value
    end
    if s[key] then
      found = found + 1
    end
  end
  print("map = " .. count(m) .. ", set = " .. count(s) .. ", sum = " .. sum .. ", found = " .. found)
end

run(N)
