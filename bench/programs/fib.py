# Recursive Fibonacci: the cost of user function calls.
N = 30  # @size smoke=15


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


print("fib(" + str(N) + ") = " + str(fib(N)))
