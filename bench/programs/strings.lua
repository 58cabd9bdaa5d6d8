-- String building by concatenation, with calls of the string library on each finished line.
local N = 100000 -- @size smoke=2000

-- Lua has no split; cut at every plain occurrence, keeping empty pieces.
local function split(s, sep)
  local parts = {}
  local start = 1
  while true do
    local at = string.find(s, sep, start, true)
    if not at then
      parts[#parts + 1] = string.sub(s, start)
      return parts
    end
    parts[#parts + 1] = string.sub(s, start, at - 1)
    start = at + #sep
  end
end

local function run(n)
  local total = 0
  local hits = 0
  local lines = 0
  local line = ""
  for i = 0, n - 1 do
    line = line .. "k" .. i .. ","
    if i % 100 == 99 then
      local parts = split(line, ",")
      total = total + #line + #parts
      local up = string.upper(line)
      if string.find(up, "K77", 1, true) then
        hits = hits + 1
      end
      if string.sub(up, 1, 2) == "K1" then
        lines = lines + 1
      end
      line = ""
    end
  end
  print("total = " .. total .. ", hits = " .. hits .. ", k1 = " .. lines)
end

run(N)
