-- Sorting pseudo-random integers with the built-in sort. The generator is the
-- multiplicative one (x * 48271 mod 2^31 - 1): every intermediate stays below 2^53,
-- so it is exact in all three languages.
local N = 200000 -- @size smoke=5000

local function run(n)
  local v = {}
  local x = 42
  for i = 1, n do
    x = (x * 48271) % 2147483647
    v[i] = x
  end
  table.sort(v)
  local check = 0
  for i = 1, n do
    check = (check * 31 + v[i]) % 1000000007
  end
  print("first = " .. v[1] .. ", last = " .. v[n] .. ", check = " .. check)
end

run(N)
