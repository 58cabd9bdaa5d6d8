-- Multiplication of two N x N matrices held as tables of tables of floats. The
-- entries are multiples of 0.5, so every sum is exact and the printed totals are whole.
local N = 100 -- @size smoke=20

local function make_matrix(n, seed)
  local m = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do
      row[j + 1] = ((i * seed + j * (seed + 2)) % 10) * 0.5
    end
    m[i + 1] = row
  end
  return m
end

local function run(n)
  local a = make_matrix(n, 1)
  local b = make_matrix(n, 2)
  local c = {}
  for i = 1, n do
    local ai = a[i]
    local row = {}
    for j = 1, n do
      local s = 0.0
      for k = 1, n do
        s = s + ai[k] * b[k][j]
      end
      row[j] = s
    end
    c[i] = row
  end
  local total = 0.0
  local trace = 0.0
  for i = 1, n do
    local ci = c[i]
    trace = trace + ci[i]
    for j = 1, n do
      total = total + ci[j]
    end
  end
  print("trace = " .. math.floor(trace * 4) .. ", sum = " .. math.floor(total * 4))
end

run(N)
