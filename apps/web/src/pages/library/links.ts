// The library's links are the application's: one home in lib/navigation.
export { useRouteLink, type RouteLink } from '../../lib/navigation';
