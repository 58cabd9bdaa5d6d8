-- Recursive Fibonacci: the cost of user function calls.
local N = 30 -- @size smoke=15

local function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end

print("fib(" .. N .. ") = " .. fib(N))
