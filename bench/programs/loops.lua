-- Nested counted loops with integer and floating-point arithmetic (N*N iterations).
local N = 3200 -- @size smoke=100

local function run(n)
  local acc = 0
  local f = 0.0
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      acc = (acc + i * j + j) % 1000003
      f = f + (j % 7) * 0.5
    end
  end
  print("acc = " .. acc .. ", f = " .. math.floor(f))
end

run(N)
