# A router-like command line for the tests, run by /bin/sh on a pseudo-terminal: a login, user and
# privileged mode, a few show commands, copy with its question, reload. Its secrets come from the
# environment: LOGIN_USER, LOGIN_PASSWORD, ENABLE_SECRET.
while :; do
  printf 'Username: '
  read -r user || exit 0
  printf 'Password: '
  stty -echo; read -r pass; stty echo; echo
  [ "$user" = "$LOGIN_USER" ] && [ "$pass" = "$LOGIN_PASSWORD" ] && break
  echo '% Authentication failed'
done
echo
mode='>'
while printf 'edge1%s' "$mode"; read -r line; do
  case "$mode $line" in
    *' ') ;;
    *' terminal length 0') ;;
    *' enable')
      printf 'Password: '
      stty -echo; read -r pass; stty echo; echo
      if [ "$pass" = "$ENABLE_SECRET" ]; then mode='#'; else echo '% Access denied'; fi ;;
    *' show version')
      echo 'Router OS Software, Version 15.2(4)M7, RELEASE SOFTWARE (fc2)'
      echo 'edge1 uptime is 3 weeks, 2 days, 4 hours' ;;
    *' show ip interface brief'*)
      port=${line#show ip interface brief}; port=${port# }
      echo 'Interface              IP-Address      OK? Method Status                Protocol'
      for l in 'GigabitEthernet0/0     198.18.0.11     YES manual up                    up' \
               'GigabitEthernet0/1     unassigned      YES unset  administratively down down' \
               'GigabitEthernet0/2     198.18.1.11     YES manual up                    down'; do
        { [ -z "$port" ] || [ "${l%% *}" = "$port" ]; } && echo "$l"
      done ;;
    *' show interfaces counters')
      echo 'Port                   InOctets     OutOctets'
      echo 'GigabitEthernet0/0     123456       654321'
      echo 'GigabitEthernet0/1     0            0'
      echo 'GigabitEthernet0/2     17           42' ;;
    *' show processes cpu')
      echo 'CPU utilization for five seconds: 7%/1%; one minute: 5%; five minutes: 4%' ;;
    '# copy tftp://'*)
      url=${line#copy }; url=${url%% *}
      printf 'Destination filename [%s]? ' "${line##* }"; read -r answer
      echo "Accessing $url..."
      case "$url" in
        *missing*) echo "%Error opening $url (No such file or directory)" ;;
        *) echo '[OK - 1187 bytes]'; echo '1187 bytes copied in 0.120 secs' ;;
      esac ;;
    '# copy running-config tftp://'*)
      printf 'Destination filename [%s]? ' "${line##*/}"; read -r answer
      echo '!!'; echo '1187 bytes copied in 0.090 secs' ;;
    '# reload')
      printf 'Proceed with reload? [confirm]'; read -r answer; echo; exit 0 ;;
    *' exit') exit 0 ;;
    *) echo "% Invalid input detected at '^' marker." ;;
  esac
done
