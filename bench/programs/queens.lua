-- N-queens by backtracking: every call gets the three tables of taken columns and
-- diagonals, marks a square, recurses and clears it again.
local N = 12 -- @size smoke=6

local function place(row, n, cols, down, up)
  if row == n then
    return 1
  end
  local found = 0
  for c = 0, n - 1 do
    if not cols[c] and not down[row + c] and not up[row - c + n - 1] then
      cols[c] = true
      down[row + c] = true
      up[row - c + n - 1] = true
      found = found + place(row + 1, n, cols, down, up)
      cols[c] = false
      down[row + c] = false
      up[row - c + n - 1] = false
    end
  end
  return found
end

local function falses(k)
  local t = {}
  for i = 0, k - 1 do
    t[i] = false
  end
  return t
end

local function run(n)
  local total = 0
  local weighted = 0
  -- Two rounds over every board size from 4 to n.
  for _ = 1, 2 do
    for size = 4, n do
      local count = place(0, size, falses(size), falses(2 * size - 1), falses(2 * size - 1))
      total = total + count
      weighted = weighted + count * size
    end
  end
  print("boards = " .. (n - 3) .. ", solutions = " .. total .. ", weighted = " .. weighted)
end

run(N)
