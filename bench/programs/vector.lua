-- A table grown by appends and then summed by index.
local N = 1000000 -- @size smoke=20000

local function run(n)
  local v = {}
  for i = 0, n - 1 do
    v[#v + 1] = i * 3 % 1000
  end
  local sum = 0
  for i = 1, #v do
    sum = sum + v[i]
  end
  print("length = " .. #v .. ", sum = " .. sum)
end

run(N)
