# Method calls on one object that change its fields.
N = 1000000  # @size smoke=20000


class Counter:
    def __init__(self):
        self.total = 0
        self.calls = 0

    def add(self, x):
        self.total = (self.total + x) % 1000003
        self.calls = self.calls + 1

    def score(self):
        return self.total * 7 + self.calls


def run(n):
    c = Counter()
    for i in range(n):
        c.add(i)
    print("total = " + str(c.total) + ", calls = " + str(c.calls) + ", score = " + str(c.score()))


run(N)
