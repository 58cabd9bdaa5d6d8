# Exceptions raised and caught in a loop: validation errors raised by the program,
# division by zero and indexes out of range raised by the runtime, some of them several
# calls deep, with except clauses chosen by class and a finally block on every round.
N = 1800000  # @size smoke=2000


class ValidationError(Exception):
    pass


def check_value(v):
    if v % 7 == 3:
        raise ValidationError("bad value " + str(v))
    return v * 2


def ratio(a, b):
    return a // b


def nested(depth, v):
    if depth == 0:
        return check_value(v)
    return nested(depth - 1, v) + 1


def run(n):
    table = [3, 1, 4, 1, 5, 9, 2, 6]
    ok = 0
    invalid = 0
    divisions = 0
    indexes = 0
    rounds = 0
    total = 0
    message_chars = 0
    for i in range(n):
        try:
            kind = i % 5
            if kind == 0:
                total = total + check_value(i)
            elif kind == 1:
                total = total + ratio(i, i % 3)
            elif kind == 2:
                total = total + table[i % 11]
            elif kind == 3:
                total = total + nested(3, i)
            else:
                if i % 4 == 0:
                    raise Exception("plain " + str(i))
                total = total + 1
            ok = ok + 1
        except ValidationError as e:
            invalid = invalid + 1
            message_chars = message_chars + len(str(e))
        except ZeroDivisionError:
            divisions = divisions + 1
        except IndexError:
            indexes = indexes + 1
        except Exception as e:
            message_chars = message_chars + len(str(e))
        finally:
            rounds = rounds + 1
    print("rounds = " + str(rounds) + ", ok = " + str(ok) + ", sum = " + str(total))
    print("invalid = " + str(invalid) + ", divisions = " + str(divisions) + ", indexes = " + str(indexes)
          + ", message chars = " + str(message_chars))


run(N)
